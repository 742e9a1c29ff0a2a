#pragma once
#include <QString>

#include <chrono>

namespace soronea::ui {

// The folders that "表計算ソフトで開く" leaves its painted copies in, under the platform's
// temporary folder: "soronea-open-" and six characters. The other program reads a copy
// after its window is gone, so a folder is kept until the program ends.

// Makes a new folder and keeps it for removeExternalCopies; empty when none can be made,
// with the reason in `error`.
QString makeExternalCopyFolder(QString* error = nullptr);

// Removes every folder made by this process: at its end.
void removeExternalCopies();

// Removes the folders of ours (this user's, by their name) left by a program that ended
// without removing them, once they are older than `age`: at start.
int removeStaleExternalCopies(std::chrono::hours age = std::chrono::hours(24));

}  // namespace soronea::ui
