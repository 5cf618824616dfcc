# cmake -DNM=<nm> -DOBJECTS=<a|b|...> -DEXPORTS=<exports.txt> -DLIBRARY=<X.dll>
#       -DLINK_DEF=<file> -DPUBLIC_DEF=<file> -P WriteDefFiles.cmake
#
# The module-definition files of a Windows DLL, from the library's export list
# (ExportList.cmake has its rules).
#   LINK_DEF    names as the compiler emitted them (stdcall names carry @<bytes>),
#               for the linker, which exports them undecorated (--kill-at) and
#               writes an import library that hosts' decorated calls resolve against;
#   PUBLIC_DEF  the export table as built (undecorated names, ordinals), shipped
#               beside the DLL for other tool sets.
string(REPLACE "|" ";" object_files "${OBJECTS}")
execute_process(COMMAND ${NM} -g --defined-only ${object_files}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${object_files}")
endif()
string(REPLACE "\n" ";" symbol_lines "${symbols}")
set(code_symbols "")
foreach(line IN LISTS symbol_lines)
  if(line MATCHES "^[0-9a-fA-F]+ T _([A-Za-z0-9_]+(@[0-9]+)?)$")
    list(APPEND code_symbols "${CMAKE_MATCH_1}")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/ExportList.cmake)
read_export_list(${EXPORTS} names ordinals)
set(link_def "LIBRARY ${LIBRARY}\nEXPORTS\n")
set(public_def "LIBRARY ${LIBRARY}\nEXPORTS\n")
foreach(name ordinal IN ZIP_LISTS names ordinals)
  if(ordinal STREQUAL "-")
    set(ordinal "")
  else()
    set(ordinal " @${ordinal}")
  endif()
  set(decorated "")
  foreach(symbol IN LISTS code_symbols)
    if(symbol STREQUAL name OR symbol MATCHES "^${name}@[0-9]+$")
      set(decorated ${symbol})
      break()
    endif()
  endforeach()
  if(decorated STREQUAL "")
    message(FATAL_ERROR "${LIBRARY}: no function ${name} in ${object_files}")
  endif()
  string(APPEND link_def "  ${decorated}${ordinal}\n")
  string(APPEND public_def "  ${name}${ordinal}\n")
endforeach()
file(WRITE ${LINK_DEF} "${link_def}")
file(WRITE ${PUBLIC_DEF} "${public_def}")
