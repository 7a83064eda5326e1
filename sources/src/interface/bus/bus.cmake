# WorldAccessor: 23 signals, their notifications and the two deletion guards.
target_sources(pelorix_bus PRIVATE MetaTypes.cpp WorldAccessor.cpp)

pelorix_add_gui_tests(pelorix_bus_tests
  SOURCES WorldAccessor_test.cpp DeletionGuards_test.cpp
  LIBS pelorix_bus)
