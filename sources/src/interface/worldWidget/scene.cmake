# The scene editor: the tree of the set-up above the properties pane of its
# selection.
target_sources(pelorix_editors PRIVATE SceneWidget.cpp SceneForm.ui SceneTreeWidget.cpp SceneComponents.cpp
  SceneMeshReads.cpp ComponentNames.cpp ProjectMeshFiles.cpp)

pelorix_add_gui_tests(pelorix_scene_editor_tests
  SOURCES ComponentTestSupport_test.cpp PropertiesPaneTestSupport_test.cpp SceneTreeWidget_test.cpp
    SceneWidget_test.cpp SceneComponents_test.cpp ComponentNames_test.cpp ProjectMeshFiles_test.cpp
  LIBS pelorix_editors_testing)

pelorix_add_gui_tests(pelorix_scene_editor_display_tests
  SOURCES ComponentTestSupport_test.cpp PropertiesPaneTestSupport_test.cpp SceneEditorScreenshot_test.cpp
  LIBS pelorix_editors_testing
  DISPLAY)
