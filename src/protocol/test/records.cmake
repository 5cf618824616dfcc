# Public records header: C layout checks and C++ tests. Included from
# src/protocol/CMakeLists.txt.
project_test(records_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp ${CMAKE_CURRENT_LIST_DIR}/records_layout_test.c
  LIBS sportdevice_headers
  WINDOWS)
