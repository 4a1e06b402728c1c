# Two engineers' screens: menus (main menu, pull selection, service) and the
# item browser family (garage, shop, gear panel). Each keeps its own list.
foreach(part menus browser)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${part}.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/${part}.cmake)
  endif()
endforeach()
