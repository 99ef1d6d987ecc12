// The program entry: the main form is the only form made at start; the card and statistics
// forms are made when their commands run.

#include "console/Main.h"

#include "platform/Application.h"

int main()
{
    try {
        Application->Initialize();
        Application->SetTitle("Vonterax-3");
        Application->CreateForm(Form1);
        Application->Run();
    } catch (...) {
        Application->HandleException(Application);
    }
    return 0;
}
