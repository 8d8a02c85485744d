# The generated version header (kyrin_version.h), rewritten at every build so that the commit is
# always the one built. Anything linking kyrin_version can include it.
set(KYRIN_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(kyrin_version_header
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${KYRIN_GENERATED_DIR}/kyrin_version.h
          -DKYRIN_VERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/WriteVersionHeader.cmake
  BYPRODUCTS ${KYRIN_GENERATED_DIR}/kyrin_version.h
  COMMENT "Version header"
  VERBATIM)
add_library(kyrin_version INTERFACE)
target_include_directories(kyrin_version INTERFACE ${KYRIN_GENERATED_DIR})
add_dependencies(kyrin_version kyrin_version_header)
