#pragma once

// Command identifiers. Each action carries its identifier as data, so routing and tests
// name commands by number, as the menu resources of the original shell did.
namespace CommandId {
enum : int {
    ViewEntityRelationship = 32771,
    ViewTimeGraph = 32772,
    Calculate = 32773,
    ExportCsv = 32774,
    ToggleVisible = 32775,
    SaveModelAs = 32776,
    CameraLinesInTimeGraph = 32801,
    FitTimeGraph = 32802,
    ShowTickedSeries = 32803,
    ExportPicture = 32804,
    ChartPane = 32805,
    MoneyFlowsPane = 32800,
    ModelEditorPane = 32810,
    RunExperiment = 32811,
    ExportExperimentResults = 32812,
    ExportCsvAllDigits = 32813,

    New = 57600,
    Open = 57601,
    Save = 57603,
    SaveAs = 57604,
    PrintSetup = 57606,
    Print = 57607,
    RecentFile1 = 57616,
    Undo = 57643,
    Redo = 57644,
    Copy = 57634,
    Cut = 57635,
    Paste = 57637,
    About = 57664,
    Exit = 57665,
    NextPane = 57680,
    PreviousPane = 57681,

    Customize = 126,
    FileViewPane = 133,
    FileViewProperties = 135,
    PropertiesPane = 150,

    ToolbarList = 59392,
    StatusBar = 59393,

    LookWindows2000 = 205,
    LookOfficeXP = 206,
    LookWindowsXP = 207,
    LookOffice2003 = 208,
    LookVS2005 = 209,
    LookVS2008 = 210,
    LookOffice2007Blue = 215,
    LookOffice2007Black = 216,
    LookOffice2007Silver = 217,
    LookOffice2007Aqua = 218,
    LookWindows7 = 219,
};
}
