.pragma library

// Colours and sizes shared by the recording bars.
var barColor = "#2b3038";
var barBorder = "#3d434d";
var popupColor = "#353b45";
var hoverColor = "#454c58";
var checkedColor = "#1e88e5";
var accent = "#1e88e5";
var danger = "#f04134";
var text = "#ffffff";
var subText = "#b8c0cc";
var fontFamily = "Noto Sans CJK SC";
var fontSize = 14;
var radius = 6;
