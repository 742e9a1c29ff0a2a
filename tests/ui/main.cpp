#include <QApplication>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include "tests/ui/registry.h"

// Runs every registered Qt Test class, or the one named by "-class NAME". "-list" prints
// a line per class, its name and then the variables its run sets: how ctest learns them.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "-list") == 0) {
        for (const auto& [name, cls] : soronea::test::uiTestClasses())
            std::printf("%s\n", qPrintable((name + ' ' + cls.environment).trimmed()));
        return 0;
    }
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    QString only;
    const auto at = args.indexOf("-class");
    if (at >= 0 && at + 1 < args.size()) {
        only = args[at + 1];
        args.remove(at, 2);
    }
    int failures = 0;
    for (const auto& [name, cls] : soronea::test::uiTestClasses()) {
        if (!only.isEmpty() && only != name) continue;
        std::unique_ptr<QObject> test(cls.make());
        failures += QTest::qExec(test.get(), args);
    }
    return failures == 0 ? 0 : 1;
}
