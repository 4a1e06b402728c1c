# The main menu, the pull selection screen and the service screen.
list(APPEND TG_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_selection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service.cpp
)
