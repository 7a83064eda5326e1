# The sample component page, its shared sections (material, 3-D render,
# transformation and mesh tables) and the composite-material dialog.
target_sources(pelorix_editors PRIVATE ComponentWidget.cpp ComponentForm.ui SampleBody.cpp BodySections.cpp
  MaterialSection.cpp RenderSection.cpp TransformationTable.cpp MeshTable.cpp MaterialRules.cpp
  CompositeMaterialForm.cpp CompositeMaterialForm.ui)

pelorix_add_gui_tests(pelorix_component_page_tests
  SOURCES ComponentTestSupport_test.cpp CompositeMaterialForm_test.cpp ComponentMaterial_test.cpp
    ComponentTables_test.cpp
  LIBS pelorix_editors_testing pelorix_document)

pelorix_add_gui_tests(pelorix_component_page_display_tests
  SOURCES ComponentTestSupport_test.cpp ComponentScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
