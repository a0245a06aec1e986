#pragma once

// The drawing model of a recording, its "Annotations.json" document and the
// renderer that paints it at any media time.
#include "annotations/AnnotationClock.h"
#include "annotations/AnnotationDocument.h"
#include "annotations/AnnotationMark.h"
#include "annotations/AnnotationMetrics.h"
#include "annotations/AnnotationRenderer.h"
#include "annotations/AnnotationTimeline.h"
#include "annotations/MarkPoint.h"
#include "annotations/PointerSample.h"
#include "annotations/PresentationTool.h"
