#include "platform/window/MessageBox.h"
#include "tools/pruneth/Pruneth.h"

// The command line is ignored.
int main()
{
    return pruneth::Run([](std::string_view text) { platform::window::ShowMessageBox("", text); });
}
