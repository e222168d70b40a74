# varnock_cp936_header(NAME SCRIPT TABLE HEADER WHAT [DEPENDS...]): a readable UTF-8
# table of this folder turned by a Python script of this folder into HEADER, a
# header of CP936 literals in generated/ of the build folder, for every build
# alike; NAME is an INTERFACE library that gives the header to what links it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(varnock_cp936_header name script table header what)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${header})
  add_custom_command(
    OUTPUT ${out}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/${script}
            ${CMAKE_CURRENT_SOURCE_DIR}/${table} ${out}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${CMAKE_CURRENT_SOURCE_DIR}/${table} ${ARGN}
    COMMENT "Writing ${what} as CP936 (${header})"
    VERBATIM)
  add_custom_target(${name}_header DEPENDS ${out})
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/generated)
  add_dependencies(${name} ${name}_header)
endfunction()
