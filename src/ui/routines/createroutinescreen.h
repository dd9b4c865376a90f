#pragma once

#include "models/locationpreset.h"
#include "models/note.h"
#include "shared/stackpage.h"

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tallowick {

class DialogRunner;
class NoteRepository;
class ScheduleRepository;
class ServiceRegistry;

// The routine editor, pushed from the Routines tab: a name, a note, an
// optional location preset, a time of day and a duration. Nothing is stored
// until every check passes; existing routines are not edited here.
class CreateRoutineScreen : public StackPage
{
    Q_OBJECT

public:
    explicit CreateRoutineScreen(ServiceRegistry &registry, QWidget *parent = nullptr);
    ~CreateRoutineScreen() override;

    void setDialogRunner(DialogRunner *runner);

    void pickNote();
    void pickPreset();
    void save();
    void goBack();

    NotePtr selectedNote() const { return m_note; }
    LocationPresetPtr selectedPreset() const { return m_preset; }
    QLineEdit *nameField() const { return m_name; }
    QComboBox *hourBox() const { return m_hour; }
    QComboBox *minuteBox() const { return m_minute; }
    QComboBox *durationBox() const { return m_duration; }
    QPushButton *noteRow() const { return m_noteRow; }
    QPushButton *presetRow() const { return m_presetRow; }

Q_SIGNALS:
    void snackBarRequested(const QString &message, int milliseconds);
    void saved();

private:
    void refreshRows();
    void close(bool saved);

    NoteRepository &m_notes;
    ScheduleRepository &m_schedules;
    QList<LocationPresetPtr> m_presets;
    DialogRunner *m_dialogs;
    NotePtr m_note;
    LocationPresetPtr m_preset;
    bool m_saving = false;

    QLineEdit *m_name;
    QPushButton *m_noteRow;
    QPushButton *m_presetRow;
    QComboBox *m_hour;
    QComboBox *m_minute;
    QComboBox *m_duration;
    QPushButton *m_save;
};

} // namespace tallowick
