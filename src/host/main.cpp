#include "app/application.h"

// The host stays thin: everything the product does lives in kivo_app.
int main(int argc, char** argv) {
    return kivo::runApplication(argc, argv);
}
