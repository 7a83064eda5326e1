# The dialog seam: every modal box and dialog of the program goes through it;
# the texts of the standard buttons of those boxes, for the catalogues.
target_sources(pelorix_widgets PRIVATE DialogSeam.cpp QtButtonTexts.cpp)

pelorix_add_gui_tests(pelorix_dialog_seam_tests
  SOURCES DialogSeam_test.cpp
  LIBS pelorix_widgets)
