# What every page shares: the field helpers and the page log (EditorPage.h).
target_sources(pelorix_editors PRIVATE EditorPage.cpp)
