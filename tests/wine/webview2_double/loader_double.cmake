# Microsoft's WebView2Loader.dll's double, for the cases where the program finds that loader
# beside it: logs how it was called, then starts the runtime double. Included from this folder's
# CMakeLists.txt; shares its event log with the runtime double.
add_library(webview2_loader_double SHARED
  ${CMAKE_CURRENT_LIST_DIR}/webview2_loader_double.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_log.cpp)
set_target_properties(webview2_loader_double PROPERTIES OUTPUT_NAME WebView2Loader PREFIX "")
target_link_libraries(webview2_loader_double PRIVATE
  pellucora_windows_api pellucora_dep::json ole32 pellucora_warnings)
