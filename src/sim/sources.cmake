list(APPEND TG_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/car.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drivetrain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/car_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assembly.cpp
)
