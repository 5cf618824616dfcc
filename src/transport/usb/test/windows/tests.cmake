# Quellon.dll's USB link under Wine through substitute vendor DLLs. Each case
# runs in a folder of its own (program, Quellon.dll and the substitute),
# since the library is found by name beside the program.
set(usb_dir ${SPORTDEVICE_DLL_DIR}/usb)
set(usb_incomplete_dir ${SPORTDEVICE_DLL_DIR}/usb_incomplete)
foreach(kind complete incomplete)
  add_library(usbxp3_substitute_${kind} SHARED ${CMAKE_CURRENT_LIST_DIR}/substitute_over_tcp.cpp)
  project_target(usbxp3_substitute_${kind})
  target_include_directories(usbxp3_substitute_${kind} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(usbxp3_substitute_${kind} PRIVATE sportdevice_headers ws2_32)
  target_link_options(usbxp3_substitute_${kind} PRIVATE "LINKER:--kill-at")
  set_target_properties(usbxp3_substitute_${kind} PROPERTIES OUTPUT_NAME SiUSBXp_v3_1 PREFIX ""
                        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${kind})
endforeach()
set_target_properties(usbxp3_substitute_complete PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${usb_dir})
set_target_properties(usbxp3_substitute_incomplete PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${usb_incomplete_dir})
target_compile_definitions(usbxp3_substitute_incomplete PRIVATE SUBSTITUTE_WITHOUT_LINE_CONTROL)

add_executable(usb_dll_test ${CMAKE_CURRENT_LIST_DIR}/usb_dll_test.cpp)
project_target(usb_dll_test)
target_include_directories(usb_dll_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(usb_dll_test PRIVATE quellon GTest::gtest GTest::gtest_main)
set_target_properties(usb_dll_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${usb_dir})
add_custom_command(TARGET usb_dll_test POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:quellon> ${usb_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${usb_incomplete_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:quellon> $<TARGET_FILE:usb_dll_test> ${usb_incomplete_dir}
  VERBATIM)
add_dependencies(usb_dll_test usbxp3_substitute_complete usbxp3_substitute_incomplete host_radarsim)

add_test(NAME usb_dll_test
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/wine/with-radarsim ${SPORTDEVICE_RADARSIM} --tcp
          --arg --delay --arg 0.05
          -- ${SPORTDEVICE_WINE_RUNNER} ${usb_dir}/usb_dll_test.exe --gtest_filter=UsbDllComplete.* --gtest_brief=1)
windows_test_properties(usb_dll_test TIMEOUT 60 LABELS threads ENVIRONMENT WINEPREFIX=${SPORTDEVICE_WINEPREFIX})
add_test(NAME usb_dll_test_incomplete_library
  COMMAND ${SPORTDEVICE_WINE_RUNNER} ${usb_incomplete_dir}/usb_dll_test.exe --gtest_filter=UsbDllIncomplete.*
          --gtest_brief=1)
windows_test_properties(usb_dll_test_incomplete_library TIMEOUT 60)
