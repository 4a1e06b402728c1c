list(APPEND TG_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/scoring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gauges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/track_scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pull_controls.cpp
)
