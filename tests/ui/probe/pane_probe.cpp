// A small pane program for the tmux test: a framed main window over the whole
// screen with coloured text, and a popup opened at an anchor.
//   p    open the popup below the text line; Esc closes it
//   q    end normally: the panes go, the screen shuts down, "probe done" follows
//   f    end with a fatal error while the screen is up
#include <cstdio>

#include "app/program_packages.h"
#include "core/errors.h"
#include "platform/key_decoder.h"
#include "ui/pane.h"
#include "ui/region.h"

namespace {

class Popup : public Pane {
 public:
  Popup() : Pane(nullptr) { SetColourPairV(Colours().list); }
  XY MBestInRangeSizeUXY(XY, XY) override { return XY(12, 3); }
  int MHandleJobI() override {
    if (job()->kind() == JobKind::kDisplay) {
      MSetColourV(colour());
      MPutTextV(" popup", 6, job()->region(), 0, 1);
      MPaintBackgroundV();
      return 0;
    }
    return job()->low() == key::kEsc ? 2 : 0;
  }
};

class MainWindow : public Pane {
 public:
  MainWindow() : Pane(nullptr) {}
  int MHandleJobI() override {
    if (job()->kind() == JobKind::kDisplay) {
      Paint(job()->region());
      return 0;
    }
    switch (job()->low()) {
      case 'q':
        return 1;
      case 'f':
        FatalError("probe fatal");
      case 'p': {
        const Bounds line = Bounds::Of(2, 2, 12, 2);
        MSetAnchorV(line);
        auto* popup = new Popup;
        popup->MRunI();
        delete popup;
        return 0;
      }
      default:
        return 0;
    }
  }

 private:
  void Paint(Ref<List>& region) {
    const int right = width() - 1;
    const int bottom = height() - 1;
    MSetColourV(Colours().highlight);
    MPutCharV('\xDA', 0, 0, region);
    MPutCharV('\xBF', right, 0, region);
    MPutCharV('\xC0', 0, bottom, region);
    MPutCharV('\xD9', right, bottom, region);
    MFillCharV(Bounds::Of(0, 0, right, 0), '\xC4', region);
    MFillCharV(Bounds::Of(0, bottom, right, bottom), '\xC4', region);
    MFillCharV(Bounds::Of(0, 0, 0, bottom), '\xB3', region);
    MFillCharV(Bounds::Of(right, 0, right, bottom), '\xB3', region);
    MSetColourV(ColourPair{14, 1});
    MPutTextV("Hello panes", 11, region, 2, 2);
    MPaintBackgroundV();
  }
};

}  // namespace

int main() {
  int result;
  {
    ProgramPackages packages;
    auto* window = new MainWindow;
    window->MFillParentV();
    window->MShowV();
    result = window->MLoopI(1);
    delete window;
  }
  std::printf("probe done %d\n", result);
  return 0;
}
