# Rallimo.dll under Wine with the resource Parlora.dll present, absent and
# hostile, and the texts compared with librallimo.so's for the same packets.
# Included from ../CMakeLists.txt in the Windows build.
include(${PROJECT_SOURCE_DIR}/cmake/LanguagePackTexts.cmake)
file(GLOB rallimo_sample_packets ${PROJECT_SOURCE_DIR}/fuzz/corpus/score_packet/*)
# Without a pack every text looks for it again, which is slow under Wine: a few packets do.
set(rallimo_few_packets ${PROJECT_SOURCE_DIR}/fuzz/corpus/score_packet/deuce_game
                        ${PROJECT_SOURCE_DIR}/fuzz/corpus/score_packet/faults_and_aces)
set(compare ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/compare_texts.py)

# Folders with the program and Rallimo.dll, one without a pack, one with a hostile pack.
set(no_pack_dir ${SPORTDEVICE_DLL_DIR}/no_pack)
set(hostile_pack_dir ${SPORTDEVICE_DLL_DIR}/hostile_pack)
language_pack_texts(${CMAKE_CURRENT_SOURCE_DIR}/windows/hostile_texts.txt
  RESOURCE ${CMAKE_CURRENT_BINARY_DIR}/hostile_texts.rc)
resource_library(rallimo_hostile_resource_pack Parlora ${CMAKE_CURRENT_BINARY_DIR}/hostile_texts.rc ${hostile_pack_dir})
add_custom_target(rallimo_pack_folders ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${no_pack_dir} ${hostile_pack_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:rallimo_texts_dump> $<TARGET_FILE:rallimo> ${no_pack_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:rallimo_texts_dump> $<TARGET_FILE:rallimo>
          ${hostile_pack_dir}
  DEPENDS rallimo_texts_dump rallimo rallimo_hostile_resource_pack
  VERBATIM)
add_dependencies(rallimo_texts_dump host_radarsim)

add_test(NAME rallimo_texts_same_as_linux
  COMMAND ${compare} same ${SPORTDEVICE_WINE_RUNNER} $<TARGET_FILE:rallimo_texts_dump> ${SPORTDEVICE_TEXTS_DUMP}
          ${rallimo_sample_packets})
windows_test_properties(rallimo_texts_same_as_linux TIMEOUT 120)
add_test(NAME rallimo_texts_without_pack
  COMMAND ${compare} absent ${SPORTDEVICE_WINE_RUNNER} ${no_pack_dir}/rallimo_texts_dump.exe ${rallimo_few_packets})
windows_test_properties(rallimo_texts_without_pack TIMEOUT 120)
add_test(NAME rallimo_texts_hostile_pack
  COMMAND ${compare} hostile ${SPORTDEVICE_WINE_RUNNER} ${hostile_pack_dir}/rallimo_texts_dump.exe
          ${rallimo_sample_packets})
windows_test_properties(rallimo_texts_hostile_pack TIMEOUT 120)

# The decoder's own suites, Rallimo.dll loaded at run time as on Linux. (The
# message-text cases need the probe pack, a Linux substitute library.)
windows_test(rallimo_tests
  SOURCES rallimo_library.cpp header_is_c.c handles_test.cpp replay_test.cpp engine_test.cpp matches_test.cpp
          durations_test.cpp hostile_packets_test.cpp score_lines_test.cpp stats_table_test.cpp
  LIBS sportdevice_platform sportdevice_headers
  TIMEOUT 120)
add_dependencies(rallimo_tests rallimo parlora)
wine_path(rallimo_dll ${SPORTDEVICE_DLL_DIR}/Rallimo.dll)
wine_path(english_pack ${SPORTDEVICE_DLL_DIR}/Parlora.dll)
target_compile_definitions(rallimo_tests PRIVATE
  "RALLIMO_LIBRARY_PATH=\"${rallimo_dll}\"" "RALLIMO_ENGLISH_PACK=\"${english_pack}\""
  RALLIMO_PROBE_PACK="" RALLIMO_HOSTILE_PACK="")
