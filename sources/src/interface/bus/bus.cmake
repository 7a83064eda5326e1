# WorldAccessor: 23 signals, their notifications, the deletion guards and the
# gate that decides whether a change may go.
target_sources(pelorix_bus PRIVATE ChangeGate.cpp MetaTypes.cpp WorldAccessor.cpp)

pelorix_add_gui_tests(pelorix_bus_tests
  SOURCES WorldAccessor_test.cpp ChangeGate_test.cpp DeletionGuards_test.cpp
  LIBS pelorix_bus)
