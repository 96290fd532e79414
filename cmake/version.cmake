# The product's version and build number, written here only. The top CMakeLists.txt and the
# fuzz targets' build read them; kivo_version.h, the package, the Windows resources and the
# settings page are configured from them.
set(KIVO_VERSION 2.0.3)
# The remote configuration retires and announces builds by this number.
set(KIVO_BUILD_NUMBER 4)
