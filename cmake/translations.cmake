# The interface's translations: every translations/kivo_LANG.ts is compiled by lrelease
# into the program's resources under :/i18n, where the program looks for the one of the
# system's language. translations/kivo.ts is the catalogue of the English source texts
# (scripts/translations.sh keeps it current) and is not compiled.
function(kivo_add_translations target)
    file(GLOB translations CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/kivo_*.ts)
    if(NOT translations)
        return()
    endif()
    find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
    qt_add_lrelease(${target} TS_FILES ${translations} QM_FILES_OUTPUT_VARIABLE compiled)
    qt_add_resources(${target} kivo_translations PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR} FILES ${compiled})
endfunction()
