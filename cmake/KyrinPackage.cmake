# The Debian package (cpack -G DEB), built by scripts/package.sh in a build directory of its own.
# Its files are those of `cmake --install` (under /usr there); its dependencies come from the shared
# libraries the programs link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kyrin-eval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KYRIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "evaluation program for Kyrin27125/27120 inertial sensors")
# CPack puts the summary first and indents these lines; an empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kyrin-eval reads the outputs of a Kyrin27125 or Kyrin27120 triaxial inertial
sensor (gyroscopes, accelerometers, magnetometers, supply, temperature and an
auxiliary ADC) once or in a loop and draws them as strip charts, configures
and calibrates the sensor, reads and writes any register and logs outputs to
text files. The sensor is reached over SPI through a parallel-port adapter or
a USB-to-SPI card; a built-in simulated sensor lets every window be tried
without hardware.

kyrin-cli offers the same register access from scripts, and the Python module
kyrin the registers, every-sample capture into numpy and the noise analysis. A
udev rule gives the user at the seat access to the USB card.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET kyrin_python)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KYRIN_PYTHON_DEPENDS}")  # beside what dpkg-shlibdeps finds
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-matplotlib")       # the README's example plots with it
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})  # scripts/package.sh configures /usr
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 4)
include(CPack)
