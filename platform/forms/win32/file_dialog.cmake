# The Win32 backend's open and save picture dialogs, a library of their own: the backend's build
# and the Windows tests include this file, and the first to do so makes the target.
if(WIN32 AND NOT TARGET kovo_win32_file_dialog)
  add_library(kovo_win32_file_dialog STATIC ${CMAKE_CURRENT_LIST_DIR}/file_dialog_win32.cpp)
  target_include_directories(kovo_win32_file_dialog PUBLIC ${KOVO_INCLUDE_forms})
  target_link_libraries(kovo_win32_file_dialog PUBLIC kovo_graphics PRIVATE comdlg32 comctl32 gdi32 user32)
endif()
