#pragma once
// Internal to the material catalogue: the process-wide formula cache.

#include <map>
#include <memory>
#include <mutex>
#include <string>

class CompositeMaterial;

namespace formulacache {

// Held by every access of entries().
std::mutex& mutex();
std::map<std::string, std::shared_ptr<CompositeMaterial>>& entries();

// Lock, then enter (replacing) or enter only when the key is new.
void put(const std::string& key, std::shared_ptr<CompositeMaterial> material);
void putIfAbsent(const std::string& key, std::shared_ptr<CompositeMaterial> material);
bool contains(const std::string& key);
// Lock, then drop every key but `kept` that holds this material.
void forgetAllBut(const std::string& kept, const std::shared_ptr<CompositeMaterial>& material);

// A file name without folders, drive or parent references.
bool isPlainFileName(const std::string& text);

}  // namespace formulacache
