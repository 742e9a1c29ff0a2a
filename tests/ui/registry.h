#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace soronea::test {

using UiTestFactory = std::function<QObject*()>;
struct UiTestClass {
    UiTestFactory make;
    // What ctest sets for the class's run, "NAME=VALUE" separated by spaces; may be empty.
    QString environment;
};
inline std::map<QString, UiTestClass>& uiTestClasses() {
    static std::map<QString, UiTestClass> classes;
    return classes;
}
struct UiTestRegistration {
    UiTestRegistration(const QString& name, UiTestFactory f, const QString& environment = {}) {
        uiTestClasses()[name] = {std::move(f), environment};
    }
};

}  // namespace soronea::test

// Registers a Qt Test class; ctest finds it through "test_ui -list".
#define SORONEA_UI_TEST(Class) \
    static soronea::test::UiTestRegistration registration_##Class(#Class, [] { return new Class; })
// The same for a class that ctest runs with these variables set, e.g. "QT_SCALE_FACTOR=2".
#define SORONEA_UI_TEST_WITH_ENVIRONMENT(Class, environment) \
    static soronea::test::UiTestRegistration registration_##Class(#Class, [] { return new Class; }, environment)
