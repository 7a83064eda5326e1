# WorldAccessor: 23 signals and their notifications, the one road of a change
# of a World (change), the difference it is decided on and the gate that
# decides whether a change may go.
target_sources(pelorix_bus PRIVATE ChangeGate.cpp MetaTypes.cpp StateDifference.cpp WorldAccessor.cpp)

pelorix_add_gui_tests(pelorix_bus_tests
  SOURCES WorldAccessor_test.cpp ChangeGate_test.cpp DeletionGuards_test.cpp StateDifference_test.cpp
  LIBS pelorix_bus)
