# The viewer, its objects, its interaction style (selection state and mouse
# handlers), the detector screen, field of view and photon tracks.
target_sources(pelorix_scene3d PRIVATE
  CameraFit.cpp
  CoarseMesh.cpp
  DrawableSizes.cpp
  GlmToVtk.cpp
  MergedObjects.cpp
  MyMouseInteractor.cpp
  MyMouseInteractorEvents.cpp
  MyVtkObject.cpp
  PhotonTracks.cpp
  PositiveDoubleValidator.cpp
  PropList.cpp
  ScreenGeometry.cpp
  SelectionTransforms.cpp
  SurfaceFormat.cpp
  Viewer3D_V2.cpp
  Viewer3DDetail.cpp
  Viewer3DFirstFrames.cpp
  Viewer3DFullDetail.cpp
  Viewer3DInteraction.cpp
  Viewer3DMerge.cpp
  Viewer3DScreen.cpp
  Viewer3DView.cpp
  Viewer3DReplace.cpp
  Viewer3dHeaderForm.ui
  Viewer3dHeaderWidget.cpp
  Viewer3dSettingsForm.ui
  Viewer3dSettingsWidget.cpp
  WireCoverage.cpp)

# The toolbar and the settings dialog draw nothing with VTK: offscreen.
pelorix_add_gui_tests(pelorix_scene3d_widgets_tests
  SOURCES Viewer3dHeaderWidget_test.cpp Viewer3dSettingsWidget_test.cpp
  LIBS pelorix_scene3d)

# The parts that build VTK objects without drawing them run offscreen.
pelorix_add_gui_tests(pelorix_scene3d_tests
  SOURCES CameraFit_test.cpp CoarseMesh_test.cpp MergedObjects_test.cpp MyVtkObject_test.cpp PhotonTracks_test.cpp ScreenGeometry_test.cpp WireCoverage_test.cpp
  LIBS pelorix_scene3d)

# The viewer draws: X server, VTK's surface format.
pelorix_add_gui_tests(pelorix_scene3d_display_tests
  SOURCES Viewer3DCoarse_test.cpp Viewer3DFirstFrames_test.cpp Viewer3DFullDetail_test.cpp Viewer3DObjects_test.cpp Viewer3DView_test.cpp Viewer3DScreen_test.cpp Viewer3DScreenshot_test.cpp
    Viewer3DInteraction_test.cpp Viewer3dToolbarScreenshot_test.cpp Viewer3DTestSupport_test.cpp
  LIBS pelorix_scene3d pelorix_resources
  MAIN pelorix_scene3d_testmain
  DISPLAY)

foreach(tests pelorix_scene3d_tests pelorix_scene3d_widgets_tests pelorix_scene3d_display_tests)
  if(TARGET ${tests})
    vtk_module_autoinit(TARGETS ${tests} MODULES ${PELORIX_VTK_VIEWER_MODULES})
  endif()
endforeach()
if(TARGET pelorix_scene3d_display_tests)
  # The built-in meshes of the resources folder.
  add_dependencies(pelorix_scene3d_display_tests resources_elements)
endif()
