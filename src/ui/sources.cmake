list(APPEND TG_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
)
