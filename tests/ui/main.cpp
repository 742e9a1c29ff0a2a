#include <QApplication>
#include <QtTest>

#include "tests/ui/registry.h"

// Runs every registered Qt Test class, or the one named by "-class NAME".
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    QString only;
    const auto at = args.indexOf("-class");
    if (at >= 0 && at + 1 < args.size()) {
        only = args[at + 1];
        args.remove(at, 2);
    }
    int failures = 0;
    for (const auto& [name, make] : soronea::test::uiTestClasses()) {
        if (!only.isEmpty() && only != name) continue;
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), args);
    }
    return failures == 0 ? 0 : 1;
}
