#pragma once
// Calls a function at the end of every frame of a render window, while it lives.

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkNew.h>
#include <vtkRenderWindow.h>

#include <functional>
#include <utility>

class FrameEnds {
public:
  FrameEnds(vtkRenderWindow* window, std::function<void()> ended) : window_(window), ended_(std::move(ended)) {
    callback_->SetClientData(this);
    callback_->SetCallback([](vtkObject*, unsigned long, void* self, void*) { static_cast<FrameEnds*>(self)->ended_(); });
    observer_ = window_->AddObserver(vtkCommand::EndEvent, callback_);
  }
  ~FrameEnds() { window_->RemoveObserver(observer_); }
  FrameEnds(const FrameEnds&) = delete;
  FrameEnds& operator=(const FrameEnds&) = delete;

private:
  vtkRenderWindow* window_;
  std::function<void()> ended_;
  vtkNew<vtkCallbackCommand> callback_;
  unsigned long observer_ = 0;
};
