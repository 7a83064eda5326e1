# The scene editor: tree of the set-up beside the properties of its selection.
target_sources(pelorix_editors PRIVATE SceneWidget.cpp)
