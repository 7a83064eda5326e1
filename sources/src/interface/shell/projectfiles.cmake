# The project files of the main window: choosing and naming them, writing
# with the hash beside the window, the sweep of unused meshes, autosave, the recent list, the
# loading behind its dialog, and the new-project dialog.
target_sources(pelorix_shell PRIVATE
  LoadingDialog.cpp
  MainWindowLoading.cpp
  MainWindowProjectFiles.cpp
  MeshCopies.cpp
  MeshSweep.cpp
  NewProjectWindow.cpp
  ProjectFiles.cpp
  ProjectSave.cpp
  UnusedMeshes.cpp)
target_link_libraries(pelorix_shell PUBLIC pelorix_workers)

pelorix_add_gui_tests(pelorix_project_files_tests
  SOURCES LoadingDialog_test.cpp NewProjectWindow_test.cpp ProjectFiles_test.cpp ProjectSelectionWidget_test.cpp
    UnusedMeshes_test.cpp MeshCopies_test.cpp
  LIBS pelorix_shell pelorix_resources
  DEPENDS resources resources_examples)

# The window's own procedures, and the pictures of the start page and the dialogs.
pelorix_add_gui_tests(pelorix_project_files_window_tests
  SOURCES MainWindowLoading_test.cpp MainWindowProjectFiles_test.cpp ProjectFilesScreenshot_test.cpp
  LIBS pelorix_shell_testing
  MAIN pelorix_scene3d_testmain
  DISPLAY)
