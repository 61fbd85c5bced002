#include "app/desktop/dialog_run.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<GtkDialog*> running; // innermost last
bool ending = false;

} // namespace

int dialog_run(GtkDialog* dialog)
{
    if (ending)
        return GTK_RESPONSE_CANCEL;
    running.push_back(dialog);
    int response = gtk_dialog_run(dialog);
    running.erase(std::find(running.begin(), running.end(), dialog));
    return ending ? GTK_RESPONSE_CANCEL : response;
}

void dialogs_end_all()
{
    ending = true;
    // Each answer ends that dialog's loop; an outer one returns as soon as the
    // inner ones have given control back.
    std::vector<GtkDialog*> ended = running;
    for (auto it = ended.rbegin(); it != ended.rend(); ++it)
        gtk_dialog_response(*it, GTK_RESPONSE_CANCEL);
}

bool dialogs_ending()
{
    return ending;
}
