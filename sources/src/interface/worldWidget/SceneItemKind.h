#pragma once
// What an item of the scene tree stands for, and so which page the properties
// pane shows for it. None is no item and no page: the pane without a page.

enum class SceneItemKind : int {
  None = -1,
  AcquisitionSetup = 0,
  Source,
  Detector,
  Scintillator,
  Sensor,
  Lens,
  PSF,
  Sample,
  Component,
  SubComponent,
  Reconstruction,
  ScatterSimulation,
};
