list(APPEND TG_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_registry.cpp
)
