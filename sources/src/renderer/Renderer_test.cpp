#include "Renderer.h"

#include <gtest/gtest.h>
