#pragma once
// Hand edits of a project file's JSON object, as tests make them.

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

namespace {

// Element `index` of the list under `key`, edited in place.
inline void editElement(QJsonObject& owner, const char* key, int index, const std::function<void(QJsonObject&)>& edit) {
  QJsonArray list = owner[key].toArray();
  QJsonObject element = list[index].toObject();
  edit(element);
  list[index] = element;
  owner[key] = list;
}

// The object under `key`, edited in place.
inline void editMember(QJsonObject& owner, const char* key, const std::function<void(QJsonObject&)>& edit) {
  QJsonObject member = owner[key].toObject();
  edit(member);
  owner[key] = member;
}

// The sample object of the first component, edited in place.
inline void editFirstBody(QJsonObject& project, const std::function<void(QJsonObject&)>& edit) {
  editElement(project, "sampleComponents", 0,
              [&edit](QJsonObject& component) { editMember(component, "objectSample", edit); });
}

}  // namespace
