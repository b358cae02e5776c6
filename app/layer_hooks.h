#pragma once

// The hooks through which the lower layers reach the higher ones, installed for the
// object's lifetime: the menu a box opens (ui), the directory reader of listings
// (listing), the tool an open file gets and the viewer of a failed program's output
// (files). Each lower layer names only the hook's type; this fills it in.
struct LayerHooks {
  LayerHooks();
  ~LayerHooks();
  LayerHooks(const LayerHooks&) = delete;
  LayerHooks& operator=(const LayerHooks&) = delete;
};
