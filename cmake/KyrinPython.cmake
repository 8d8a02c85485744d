# The Python module kyrin (src/python/), built when pybind11 is installed. It is built for
# Debian's own interpreter, whose dist-packages the Debian package installs into, whatever
# python3 comes first on PATH; -DPython_EXECUTABLE=... chooses another.
if(NOT KYRIN_BUILD_PYTHON)
  return()
endif()
if(KYRIN_SANITIZE)
  # A sanitized module loads only into an interpreter started with the sanitizer's runtime.
  message(STATUS "Sanitizer build: the Python module is not built")
  return()
endif()
if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module is built for")
endif()
find_package(Python 3 QUIET COMPONENTS Interpreter Development.Module)
if(NOT Python_FOUND)
  message(STATUS "No Python headers (python3-dev): the Python module is not built")
  return()
endif()
set(PYBIND11_FINDPYTHON ON)
find_package(pybind11 CONFIG QUIET)
if(NOT pybind11_FOUND)
  message(STATUS "No pybind11 (pybind11-dev): the Python module is not built")
  return()
endif()

set(KYRIN_PYTHON_DIR ${CMAKE_BINARY_DIR}/python)  # the module and its stub, importable from here
file(GLOB KYRIN_PYTHON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/python/*.cpp)
pybind11_add_module(kyrin_python MODULE ${KYRIN_PYTHON_SOURCES})
set_target_properties(kyrin_python PROPERTIES OUTPUT_NAME kyrin LIBRARY_OUTPUT_DIRECTORY ${KYRIN_PYTHON_DIR})
target_link_libraries(kyrin_python PRIVATE kyrin_core)
kyrin_target_options(kyrin_python)
configure_file(${CMAKE_SOURCE_DIR}/src/python/kyrin.pyi ${KYRIN_PYTHON_DIR}/kyrin.pyi COPYONLY)
message(STATUS "Python module kyrin for ${Python_EXECUTABLE}")

# Installed beside Debian's own Python modules; the package depends on that Python's minor
# version, whose ABI the module is built for.
set(KYRIN_PYTHON_INSTALL_DIR lib/python3/dist-packages
    CACHE STRING "Where the Python module goes, under the install prefix")
install(TARGETS kyrin_python LIBRARY DESTINATION ${KYRIN_PYTHON_INSTALL_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${KYRIN_PYTHON_DIR}/kyrin.pyi DESTINATION ${KYRIN_PYTHON_INSTALL_DIR})
math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
set(KYRIN_PYTHON_DEPENDS
    "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${next_minor}), python3-numpy")
