# WorldAccessor: its signals and notifications, and the road by which an
# editor hands its change of the World to the open project's document.
target_sources(pelorix_bus PRIVATE MetaTypes.cpp WorldAccessor.cpp)

pelorix_add_gui_tests(pelorix_bus_tests
  SOURCES WorldAccessor_test.cpp
  LIBS pelorix_bus)
