# exported_library(<target> EXPORTS <file> SOVERSION <n> SOURCES ... [LIBS ...])
#
# A shared library whose dynamic symbol table holds exactly the names listed in
# <file> (one per line, '#' starts a comment). Everything else stays hidden
# through a generated version script, so later work only adds names to the list.
function(exported_library target)
  cmake_parse_arguments(EL "" "EXPORTS;SOVERSION;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  file(STRINGS ${EL_EXPORTS} lines)
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
      string(APPEND names "    ${line};\n")
    endif()
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n${names}  local:\n    *;\n};\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${EL_EXPORTS})

  add_library(${target} SHARED ${EL_SOURCES})
  project_target(${target})
  target_link_libraries(${target} PRIVATE ${EL_LIBS} PUBLIC sportdevice_headers)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}" "LINKER:--no-undefined")
  set_target_properties(${target} PROPERTIES
    VERSION ${EL_SOVERSION}.${PROJECT_VERSION_MINOR}
    SOVERSION ${EL_SOVERSION}
    LINK_DEPENDS ${script})
  if(EL_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${EL_OUTPUT_NAME})
  endif()
  set_property(TARGET ${target} PROPERTY EXPORTED_NAMES_FILE ${EL_EXPORTS})
endfunction()
