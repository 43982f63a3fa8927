#pragma once

struct AppContext;
class TAbautForm;
class TMainForm;

// The journal window knows the other windows only through its hooks; these set them.
namespace Wiring {

// The About window at the journal's first show (when the user has not turned it off) and from "О программе".
void attachAbout(TMainForm& journal, TAbautForm& about);

// Act windows, the settings window, the act's preview and print and the journal report.
void attachWindows(AppContext& ctx, TMainForm& journal);

} // namespace Wiring
