# exported_library(<target> EXPORTS <file> SOVERSION <n> SOURCES ... [LIBS ...])
#
# A shared library whose dynamic symbol table holds exactly the names listed in
# <file> (one per line, '#' starts a comment). Everything else stays hidden
# through a generated version script, so later work only adds names to the list.
#
# On Windows the same list makes a DLL <OUTPUT_NAME>.dll in ${SPORTDEVICE_DLL_DIR}
# with undecorated exports (ordinals where the list gives them), its import
# library <OUTPUT_NAME>.lib and its <OUTPUT_NAME>.def beside it.
function(exported_library target)
  cmake_parse_arguments(EL "" "EXPORTS;SOVERSION;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  if(WIN32)
    exported_windows_library(${ARGV})
    return()
  endif()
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

function(exported_windows_library target)
  cmake_parse_arguments(EL "" "EXPORTS;SOVERSION;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT EL_OUTPUT_NAME)
    set(EL_OUTPUT_NAME ${target})
  endif()
  # Windows names: Quellon.dll, Kelbry.dll, Rallimo.dll, Parlora.dll.
  string(SUBSTRING ${EL_OUTPUT_NAME} 0 1 first)
  string(SUBSTRING ${EL_OUTPUT_NAME} 1 -1 rest)
  string(TOUPPER ${first} first)
  set(EL_OUTPUT_NAME ${first}${rest})
  # The export layer is compiled first, so the .def can name its functions as
  # the compiler decorated them.
  add_library(${target}_exports OBJECT ${EL_SOURCES})
  project_target(${target}_exports)
  target_link_libraries(${target}_exports PRIVATE ${EL_LIBS} PUBLIC sportdevice_headers)

  set(link_def ${CMAKE_CURRENT_BINARY_DIR}/${target}_link.def)
  set(public_def ${SPORTDEVICE_DLL_DIR}/${EL_OUTPUT_NAME}.def)
  add_custom_command(OUTPUT ${link_def} ${public_def}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:${target}_exports>,|>"
            -DEXPORTS=${EL_EXPORTS} -DLIBRARY=${EL_OUTPUT_NAME}.dll -DLINK_DEF=${link_def} -DPUBLIC_DEF=${public_def}
            -P ${PROJECT_SOURCE_DIR}/cmake/WriteDefFiles.cmake
    DEPENDS ${target}_exports $<TARGET_OBJECTS:${target}_exports> ${EL_EXPORTS} ${PROJECT_SOURCE_DIR}/cmake/WriteDefFiles.cmake
    COMMENT "Module definition of ${EL_OUTPUT_NAME}.dll"
    VERBATIM)

  add_library(${target} SHARED $<TARGET_OBJECTS:${target}_exports> ${link_def})
  project_target(${target})
  target_link_libraries(${target} PRIVATE ${EL_LIBS} PUBLIC sportdevice_headers)
  # Export names without the @<bytes> of stdcall; the runtime stays inside the DLL.
  target_link_options(${target} PRIVATE "LINKER:--kill-at" "LINKER:--no-undefined" -static-libgcc -static-libstdc++)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${EL_OUTPUT_NAME}
    PREFIX ""
    IMPORT_PREFIX ""
    IMPORT_SUFFIX ".lib"
    RUNTIME_OUTPUT_DIRECTORY ${SPORTDEVICE_DLL_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${SPORTDEVICE_DLL_DIR})
  # The linker's own import library would name the functions undecorated too;
  # hosts' stdcall calls need the decorated names that lead to them.
  find_program(SPORTDEVICE_DLLTOOL NAMES ${SPORTDEVICE_MINGW_PREFIX}-dlltool dlltool REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${SPORTDEVICE_DLLTOOL} --input-def ${link_def} --dllname ${EL_OUTPUT_NAME}.dll --kill-at
            --output-lib $<TARGET_LINKER_FILE:${target}>
    VERBATIM)
  set_property(TARGET ${target} PROPERTY EXPORTED_NAMES_FILE ${EL_EXPORTS})
  set_property(TARGET ${target} PROPERTY MODULE_DEFINITION_FILE ${public_def})
endfunction()
