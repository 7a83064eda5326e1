# The projection tab.
target_sources(pelorix_tabs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProjectionWidget.cpp)
