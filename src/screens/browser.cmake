list(APPEND TG_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/carousel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browser_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gear_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_browser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/garage.cpp
)
