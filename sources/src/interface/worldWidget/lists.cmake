# Every list of the pages chosen over stored radiographs, on the project
# document's World: what each choice asks and deletes.
pelorix_add_gui_tests(pelorix_list_choice_tests
  SOURCES ComponentTestSupport_test.cpp SourceTestSupport.cpp ListChoices_test.cpp
  LIBS pelorix_editors_testing pelorix_document)
